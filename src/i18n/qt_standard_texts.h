#pragma once

// Qt's own texts (file choosers, the standard buttons it names itself) in the interface
// language: European Portuguese where Qt ships it, Brazilian Portuguese for the rest. Without
// Qt's translation files installed they stay English.
void UseQtStandardTexts(bool portuguese);
