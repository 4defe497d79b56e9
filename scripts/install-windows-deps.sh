#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under Wine need beyond
# the Linux build: the mingw-w64 compiler with the posix thread model, wixl
# (which builds the Windows installer), msitools (msiinfo and msiextract,
# with which the installer's tests read it) and Wine. Debian's source lists,
# from which gSOAP, TinyXML and OpenSSL are compiled for Windows, come with
# the Linux build's packages. Only what is missing; a second run asks apt
# for nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh g++-mingw-w64-x86-64-posix wixl msitools wine64 wine
