#pragma once

// Developer mode changes a few start-up and translation behaviours. It is decided once at
// start-up, before any window is shown, and is off unless a developer turns it on.
bool developerMode();
void setDeveloperMode(bool on);

// On when the environment has SENDALIX_DEVELOPER_MODE=1 or SendalixService.ini has
// DeveloperMode=true; off otherwise.
void DetectDeveloperMode();
