// Version and naming of Tarvelle.exe, for version.rc and for the C++ code.
// Keep the words setup, install, update and patch out of every string: Windows
// takes a 32-bit program without an execution level that carries them for an
// installer and asks for elevation.
#ifndef TARVELLE_VERSION_H
#define TARVELLE_VERSION_H

#define TARVELLE_VERSION_MAJOR    1
#define TARVELLE_VERSION_MINOR    1
#define TARVELLE_VERSION_REVISION 0
#define TARVELLE_VERSION_BUILD    0
// Comma-separated, as FILEVERSION and PRODUCTVERSION take it.
#define TARVELLE_VERSION_NUMBERS  1,1,0,0

#define TARVELLE_FILE_VERSION     "1.1.0.0"
#define TARVELLE_PRODUCT_VERSION  "1.1"

#define TARVELLE_PRODUCT_NAME     "Tarvelle"
#define TARVELLE_FILE_DESCRIPTION "Configuration graphique de Zelvane"
#define TARVELLE_COMMENTS         "Pilote d'affichage et nombre de couleurs de Zelvane"
#define TARVELLE_COMPANY_NAME     "Tarvelle"
#define TARVELLE_COPYRIGHT        "© 2026 Tarvelle"
#define TARVELLE_INTERNAL_NAME    "Tarvelle.exe"
#define TARVELLE_ORIGINAL_NAME    "Tarvelle.exe"

// The strings are UTF-8; TARVELLE_WIDE(x) gives the wide form the windows use.
#define TARVELLE_WIDE_(s) L##s
#define TARVELLE_WIDE(s)  TARVELLE_WIDE_(s)
#define TARVELLE_COPYRIGHT_W TARVELLE_WIDE(TARVELLE_COPYRIGHT)

#endif
