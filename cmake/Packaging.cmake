# What `cmake --install` puts under the prefix, and the Debian package CPack
# builds from it (scripts/package).
include(GNUInstallDirs)

install(TARGETS orvanta-radio orvanta-radio-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/orvanta-radio.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/orvanta-radio.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/com.orvanta.radio.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta-radio)
set(CPACK_PACKAGE_VENDOR Orvanta)
set(CPACK_PACKAGE_CONTACT "Orvanta Radio developers <radio@orvanta.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal internet radio player")
set(CPACK_PACKAGE_DESCRIPTION
    "Plays the internet radio stations you keep, shows what is on air with covers and a live "
    "spectrum, and answers media keys, the tray and the desktop's now-playing widgets.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The build keeps its debug information; the package does not.
set(CPACK_STRIP_FILES ON)
# The cloud library keeps its app password in the desktop's Secret Service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
# What the libraries load at run time, which dpkg-shlibdeps cannot see: the
# QML modules of the windows, GStreamer's plugins, TLS for GIO, the icons and
# the font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtqml-models, qml6-module-qtquick-controls, \
qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtquick-layouts, \
qml6-module-qtquick-shapes, qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, \
qml6-module-qtquick-dialogs, qml6-module-qt-labs-folderlistmodel, \
qt6-qpa-plugins, libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, \
gstreamer1.0-plugins-bad, gstreamer1.0-libav, gstreamer1.0-pulseaudio, glib-networking, \
adwaita-icon-theme, fonts-inter | fonts-dejavu-core")
include(CPack)
