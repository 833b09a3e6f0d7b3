// Resource ids shared by the resource scripts and the C++ code: plain defines only.
#ifndef TARVELLE_RESOURCE_H
#define TARVELLE_RESOURCE_H

// Lowest icon id, so Explorer shows it as the program's icon.
#define IDI_MAIN   1

// The pictures as drawn at 96 dpi.
#define IDB_BANNER 101
#define IDB_LOGO   102

// The same pictures rendered for 120, 144 and 192 dpi, as PNG data (RCDATA).
#define IDB_BANNER_120 1101
#define IDB_BANNER_144 1102
#define IDB_BANNER_192 1103
#define IDB_LOGO_120   1201
#define IDB_LOGO_144   1202
#define IDB_LOGO_192   1203

#endif
