; The Windows installer: tarvel.exe and tarvel-batch.exe under Program
; Files, a Start-menu entry and an uninstaller in the system's program list.
; The uninstaller removes the program and leaves the user's settings
; (HKEY_CURRENT_USER\Software\TARVEL). /S installs and uninstalls silently.
;
; makensis -DVERSION=1.0 -DBIN=<folder of the .exe files> -DICON=<program .ico>
;          -DOUT=<setup.exe> tarvel.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef BIN
  !error "BIN is not defined"
!endif
!ifndef ICON
  !error "ICON is not defined"
!endif
!ifndef OUT
  !define OUT "TarVel-${VERSION}-setup.exe"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TarVel"

Name "TarVel ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\TarVel"
BrandingText "TarVel ${VERSION}"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "run now" box: the program would run elevated, with the
; administrator's settings rather than the user's.
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the fallback; a Japanese system gets Japanese.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "TarVel"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "TarVel installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "TarVel developers"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "TarVel"
  SetOutPath "$INSTDIR"
  File "${BIN}/tarvel.exe"
  File "${BIN}/tarvel-batch.exe"
  WriteUninstaller "$INSTDIR\uninst.exe"

  CreateDirectory "$SMPROGRAMS\TarVel"
  CreateShortcut "$SMPROGRAMS\TarVel\TarVel.lnk" "$INSTDIR\tarvel.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TarVel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "TarVel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\tarvel.exe$\",0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninst.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninst.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: a folder the user chose may hold
; other files, and the settings stay for a later install.
Section "Uninstall"
  Delete "$INSTDIR\tarvel.exe"
  Delete "$INSTDIR\tarvel-batch.exe"
  Delete "$INSTDIR\uninst.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\TarVel\TarVel.lnk"
  RMDir "$SMPROGRAMS\TarVel"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
