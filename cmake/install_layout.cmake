# Where an install puts the program and its packaged resources, laid out as Debian lays out
# its games. The program finds its resources from its own location, so an install can be
# moved as a whole; both folders are relative to the install prefix.
set(VORLIN_INSTALL_BINDIR games CACHE STRING "Folder of the program, below the install prefix")
set(VORLIN_INSTALL_DATADIR share/games/vorlin CACHE STRING
    "Folder of the packaged resources, below the install prefix")
file(RELATIVE_PATH VORLIN_RESOURCES_FROM_PROGRAM /prefix/${VORLIN_INSTALL_BINDIR}
     /prefix/${VORLIN_INSTALL_DATADIR})
file(RELATIVE_PATH VORLIN_PREFIX_FROM_PROGRAM /prefix/${VORLIN_INSTALL_BINDIR} /prefix)
