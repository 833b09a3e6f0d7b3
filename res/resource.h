// Resource ids shared by the resource scripts and the C++ code: plain defines only.
#ifndef TARVELLE_RESOURCE_H
#define TARVELLE_RESOURCE_H

// Lowest icon id, so Explorer shows it as the program's icon.
#define IDI_MAIN   1

#define IDB_BANNER 101
#define IDB_LOGO   102

#endif
