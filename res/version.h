// Version and naming of Tarvelle.exe and Tarvelle-cli.exe, for version.rc, for the C++ code
// (the title, the main window's caption, the About window) and, through CMake, the manifests.
// The version is written here only.
// Keep the words setup, install, update and patch out of every string: Windows
// takes a 32-bit program without an execution level that carries them for an
// installer and asks for elevation.
#ifndef TARVELLE_VERSION_H
#define TARVELLE_VERSION_H

#define TARVELLE_VERSION_MAJOR    1
#define TARVELLE_VERSION_MINOR    1
#define TARVELLE_VERSION_REVISION 0
#define TARVELLE_VERSION_BUILD    0

// The numbers as FILEVERSION and PRODUCTVERSION take them, and as text.
#define TARVELLE_VERSION_NUMBERS \
  TARVELLE_VERSION_MAJOR, TARVELLE_VERSION_MINOR, TARVELLE_VERSION_REVISION, TARVELLE_VERSION_BUILD
#define TARVELLE_TEXT_(n) #n
#define TARVELLE_TEXT(n)  TARVELLE_TEXT_(n)
#define TARVELLE_PRODUCT_VERSION  TARVELLE_TEXT(TARVELLE_VERSION_MAJOR) "." TARVELLE_TEXT(TARVELLE_VERSION_MINOR)
#define TARVELLE_FILE_VERSION \
  TARVELLE_PRODUCT_VERSION "." TARVELLE_TEXT(TARVELLE_VERSION_REVISION) "." TARVELLE_TEXT(TARVELLE_VERSION_BUILD)

#define TARVELLE_PRODUCT_NAME     "Tarvelle"
#define TARVELLE_COMPANY_NAME     "Tarvelle"
#define TARVELLE_COPYRIGHT        "© 2026 Tarvelle"

// Each executable's own.
#define TARVELLE_FILE_NAME        "Tarvelle.exe"
#define TARVELLE_FILE_DESCRIPTION "Configuration graphique de Zelvane"
#define TARVELLE_COMMENTS         "Pilote d'affichage et nombre de couleurs de Zelvane"
#define TARVELLE_CLI_FILE_NAME    "Tarvelle-cli.exe"
#define TARVELLE_CLI_DESCRIPTION  TARVELLE_FILE_DESCRIPTION " en ligne de commande"

// The strings are UTF-8; TARVELLE_WIDE(x) gives the wide form the windows use.
#define TARVELLE_WIDE_(s) L##s
#define TARVELLE_WIDE(s)  TARVELLE_WIDE_(s)
#define TARVELLE_COPYRIGHT_W TARVELLE_WIDE(TARVELLE_COPYRIGHT)
#define TARVELLE_VERSION_W   TARVELLE_WIDE(TARVELLE_PRODUCT_VERSION)

#endif
