#pragma once
// ImageLocks: the pictures of the client page's edit button. Image 0 is a
// closed padlock (the client is only shown), image 1 an open one (the client
// is being edited).
#include <QIcon>

namespace qm::trust {

inline constexpr int kLockClosed = 0;
inline constexpr int kLockOpen = 1;

// The picture of `index` (0 or 1), drawn once and kept.
QIcon lockImage(int index);

} // namespace qm::trust
