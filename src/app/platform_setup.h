#pragma once

#include <QString>

// The program looks the same on every machine: English (United States) formats, whatever the
// machine's locale, and the icon font from the executable rather than from the system.
void useFixedLocale();

// Loads the embedded icon font once per process and yields its family; empty when the
// resource could not be loaded (icons then show their names).
QString iconFontFamily();
