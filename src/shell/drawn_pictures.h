#pragma once

#include <QPixmap>

// The program's pictures, drawn at run time so that no image file has to travel with it.
QPixmap DrawEnglishFlag(QSize size);
QPixmap DrawPortugueseFlag(QSize size);
QPixmap DrawProgramLogo(int side);
QPixmap DrawKibbo(int side);
