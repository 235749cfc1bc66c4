# The Debian package: `cpack -G DEB` in the build folder. Library dependencies
# come from the binary through dpkg-shlibdeps; the fonts the program opens by
# path are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel <hallo@quorvel.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Markdown-Notizen in einfachen Ordnern")
set(CPACK_PACKAGE_DESCRIPTION "Quorvel:Zovezu keeps notes as plain Markdown files in plain folders, with tags, search, tables, images, Mermaid diagrams and EPUB/HTML export. German interface.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvel)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvel.de/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps must find the Graphviz layout plugin in its own folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/graphviz)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-dejavu-core, fonts-dejavu-extra, fonts-symbola, fonts-droid-fallback, fonts-nanum, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
