// Built only by the test EngineWidgetCheck.RefusesAWidgetHeader, which
// expects it to fail: an engine source that includes a widget header, with
// the check the build puts behind every engine source.
#include "engine/mailing_name.h"

#include <QtWidgets/QWidget>

#include "engine/widget_free.h"
