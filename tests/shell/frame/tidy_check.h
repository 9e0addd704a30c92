#pragma once

class QWidget;

// Checks a shown page or window: no two named controls overlap (unless one holds the other),
// each lies inside it, and each caption has the room it asks for.
void expectTidy(QWidget *page);
