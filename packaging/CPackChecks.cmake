# Read by cpack before it makes a package. Without dpkg-shlibdeps CPack would only warn and make
# a .deb whose Depends lacks every library the binary links; stop instead, naming what is missing.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(PARADON_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT PARADON_DPKG_SHLIBDEPS)
        message(FATAL_ERROR
            "dpkg-shlibdeps is missing (Debian package dpkg-dev): it finds the packages of the "
            "libraries that paradon links. scripts/install-deps installs it.")
    endif()
endif()
