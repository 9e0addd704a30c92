#pragma once

class QObject;
class QWidget;

// Translates the texts a user reads on one component and on everything it owns, recursively,
// each text passed through Translate with sourceIsEnglish false, so the same walk turns English
// into Portuguese and back, following languageIsEnglish.
void TranslateComponentTree(QObject *component);

// As after a language switch: the window and every widget in it compose their texts again.
void AnnounceLanguageChange(QWidget *window);
