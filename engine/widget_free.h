// The engine holds the office's rules and no window: it links Qt Core and the
// platform without widgets. The build puts this check in front of every
// engine source (the target must not have Qt Gui or Widgets among its
// libraries) and behind it (nothing the source included may have pulled in a
// Gui or Widgets header). No include guard: it is meant to be read twice.
#if defined(QT_WIDGETS_LIB) || defined(QT_GUI_LIB)
#error "The engine links Qt Core only: Qt Gui or Widgets reached its target."
#endif
#if defined(QTWIDGETSGLOBAL_H) || defined(QTGUIGLOBAL_H)
#error "The engine links Qt Core only: a Qt Gui or Widgets header was included."
#endif
