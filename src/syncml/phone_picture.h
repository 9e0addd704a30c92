#pragma once

#include <QPixmap>

// A mobile phone sending over the air, drawn at run time for the SyncML windows.
QPixmap DrawPhonePicture();
