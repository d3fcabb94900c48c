# The Debian package: `cpack -G DEB` in the build folder writes
# tarvel_VERSION_ARCH.deb of what `cmake --install` puts in place (below
# /usr), its library dependencies taken from the binaries by
# dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_VENDOR "The TarVel developers")
set(CPACK_PACKAGE_CONTACT "${TARVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bring a folder of WAV files to one loudness")
# CPack indents it and marks the empty line the Debian way.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "TarVel brings every WAV file below a folder to one level, the RMS of its
loudest three seconds, and writes it to the same relative path below an
output folder, repairing clipped waveforms and balancing low and high
frequencies on the way.

tarvel is the desktop window, with a small player and before/after
graphs; tarvel-batch converts from the command line, on many cores or,
shard by shard, on many machines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TARVEL_BUILD_GUI)
  # Qt loads its display plugins at run time, which the binaries do not show;
  # the window's Japanese texts want a font that has them.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
endif()
include(CPack)
