// The object schema of the portfolio item that was loaded last.
#pragma once

// Set by the item loader from the schema of each item's class record before it reads the item's fields;
// the quotation and transaction records inside the item decode themselves by it. Never reset otherwise.
extern int g_nFileVersion;

// The schema by which records decode: g_nFileVersion, with any value outside 1 to 21 read as the current
// schema 22, as the item loader reads such an item.
int EffectiveFileVersion();
