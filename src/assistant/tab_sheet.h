#pragma once

class QObject;
class QTabWidget;

// The page control a page (tab sheet) belongs to, or nullptr when the object is no such page.
QTabWidget *PageControlOf(const QObject *page);
