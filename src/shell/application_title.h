#pragma once

// Names the application "Sendalix Contact Manager" for the desktop and for message boxes, without
// the platform adding that name to the caption of every window.
void SetApplicationTitle();
