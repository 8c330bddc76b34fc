# Where an install puts the program and its packaged resources, laid out as Debian lays out
# its games. The program finds its resources from its own location, so an install can be
# moved as a whole; both folders are relative to the install prefix.
set(VORLIN_INSTALL_BINDIR games CACHE STRING "Folder of the program, below the install prefix")
set(VORLIN_INSTALL_DATADIR share/games/vorlin CACHE STRING
    "Folder of the packaged resources, below the install prefix")
file(RELATIVE_PATH VORLIN_RESOURCES_FROM_PROGRAM /prefix/${VORLIN_INSTALL_BINDIR}
     /prefix/${VORLIN_INSTALL_DATADIR})
file(RELATIVE_PATH VORLIN_PREFIX_FROM_PROGRAM /prefix/${VORLIN_INSTALL_BINDIR} /prefix)
# The translations' catalogues, as Debian keeps every program's.
set(VORLIN_INSTALL_LOCALEDIR share/locale CACHE STRING
    "Folder of the translations' catalogues, below the install prefix")
file(RELATIVE_PATH VORLIN_LOCALE_FROM_PROGRAM /prefix/${VORLIN_INSTALL_BINDIR}
     /prefix/${VORLIN_INSTALL_LOCALEDIR})
# The build's own catalogues, beside the program in the build folder.
set(VORLIN_BUILD_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
