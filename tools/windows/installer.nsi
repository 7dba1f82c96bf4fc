; The per-user installer of the Windows edition (makensis, see
; cmake/windows_package.cmake): no administrator, the programs in the user's
; own program folder, Start-menu entries that start each game in
; %APPDATA%\korvalinx, where it keeps its tables, and an uninstaller in the
; user's list of apps that leaves that folder alone.
Unicode true
; A 64-bit installer for the 64-bit programs: it runs where they run.
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "Korva Linx"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\korvalinx"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma

VIProductVersion "${VERSION_MAJOR}.${VERSION_MINOR}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "The Korva Linx developers"
VIAddVersionKey "LegalCopyright" "The Korva Linx developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\korvalinx.exe"
  File "${STAGE}\korvalinx-classic.exe"
  File "${STAGE}\korvalin.ttl"
  File "${STAGE}\README.md"
  File "${STAGE}\windows.md"
  File "${STAGE}\LICENCES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The games' folder: a title picture of the player's own is kept.
  CreateDirectory "$APPDATA\korvalinx"
  IfFileExists "$APPDATA\korvalinx\korvalin.ttl" +2 0
    CopyFiles /SILENT "$INSTDIR\korvalin.ttl" "$APPDATA\korvalinx\korvalin.ttl"

  ; A shortcut starts in the folder that is the output path when it is made.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "$APPDATA\korvalinx"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Korva Linx.lnk" "$INSTDIR\korvalinx.exe" "" "$INSTDIR\korvalinx.exe" 0
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Korva Linx Classic.lnk" "$INSTDIR\korvalinx-classic.exe" "" \
                 "$INSTDIR\korvalinx-classic.exe" 0
  SetOutPath "$INSTDIR"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Korva Linx developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvalinx.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" 4096
SectionEnd

; The tables and the title picture in %APPDATA%\korvalinx are the player's
; and stay.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\Korva Linx.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Korva Linx Classic.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\korvalinx.exe"
  Delete "$INSTDIR\korvalinx-classic.exe"
  Delete "$INSTDIR\korvalin.ttl"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\windows.md"
  Delete "$INSTDIR\LICENCES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
