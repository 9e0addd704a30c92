#pragma once

#include <QStringList>

class QWidget;

// Walks the window towards Portuguese with a collecting translation mode and returns every
// text that has no Portuguese translation ("componentName: text"), then walks it back to
// English. The language state is restored afterwards. For tests that check a whole window.
QStringList UntranslatedTexts(QWidget *window);

// The same for the texts code composes when the language changes: every word it looks up
// without a Portuguese translation while the window is told the language changed.
QStringList UntranslatedComposedTexts(QWidget *window);
