#pragma once

#include <QEvent>

// The events by which the user acts on a window (pointer, keys, shortcuts, touch, drops), as
// opposed to those that repaint, move or close it.
bool IsUserInput(QEvent::Type type);
