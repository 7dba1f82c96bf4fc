; SPDX-License-Identifier: GPL-3.0-or-later
; The per-user installer of the Windows edition (makensis, see
; cmake/windows_package.cmake): no administrator, the programs in the user's
; own program folder, Start-menu entries that start each game in
; %APPDATA%\korvalinx, where it keeps its tables, and an uninstaller in the
; user's list of apps that leaves that folder alone.
;
; Neither installs nor uninstalls while a game runs (it would replace all
; but the running program): it asks the player to close the games, and run
; silently (/S) it ends with status 2 and has changed nothing. An install
; into another folder than the one installed before takes the earlier copy
; away first, so that there is only ever one.
;
; Defines: VERSION (the project's), VERSION_QUAD (it in four numbers),
; COPYRIGHT, STAGE (the folder of the files), ICON, OUTFILE.
Unicode true
; A 64-bit installer for the 64-bit programs: it runs where they run.
Target amd64-unicode
; Sharp at any display scale.
ManifestDPIAware true
!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Korva Linx"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\korvalinx"
; Held by every running game (host/windows/running_mark.cpp).
!define RUNNING_MUTEX "Local\korvalinx-running"
!define GAMES_FOLDER "$APPDATA\korvalinx"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "The Korva Linx developers"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString gameRunning ${LANG_ENGLISH} "A Korva Linx game is running. Close it (and every other Korva Linx window), then choose Retry."
LangString gameRunning ${LANG_GERMAN} "Ein Korva-Linx-Spiel läuft noch. Bitte beenden Sie es (und jedes andere Korva-Linx-Fenster) und wählen Sie dann Wiederholen."

; The files of an install, and those that earlier versions installed
; beside them.
!macro DELETE_INSTALLED_FILES folder
  Delete "${folder}\korvalinx.exe"
  Delete "${folder}\korvalinx-classic.exe"
  Delete "${folder}\korvalin.ttl"
  Delete "${folder}\README.txt"
  Delete "${folder}\LICENCES.txt"
  Delete "${folder}\README.md"
  Delete "${folder}\windows.md"
!macroend

; gamesClosed: returns once no game runs, asking the player to close them;
; quits with status 2 when the player cancels, or at once when silent. A
; game runs while its mutex is there, or (a version without the mutex)
; while a program of the install folder or of the earlier install cannot
; be opened for writing. Uses $1 to $3.
!macro GAMES_CLOSED_FUNCTION prefix
Function ${prefix}gamesClosed
  check:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r2'
    StrCmp $2 0 0 running
    !insertmacro PROGRAM_FREE "$INSTDIR\korvalinx.exe"
    !insertmacro PROGRAM_FREE "$INSTDIR\korvalinx-classic.exe"
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    StrCmp $1 "" closed
    !insertmacro PROGRAM_FREE "$1\korvalinx.exe"
    !insertmacro PROGRAM_FREE "$1\korvalinx-classic.exe"
  closed:
    Return
  running:
    StrCmp $2 0 +2
      System::Call 'kernel32::CloseHandle(p r2)'
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(gameRunning)" /SD IDCANCEL IDRETRY check
    SetErrorLevel 2
    Quit
FunctionEnd
!macroend

; PROGRAM_FREE FILE: on to `running` when FILE is there and in use.
!macro PROGRAM_FREE file
  IfFileExists "${file}" 0 +5
    ClearErrors
    FileOpen $3 "${file}" a
    IfErrors running
    FileClose $3
!macroend

!insertmacro GAMES_CLOSED_FUNCTION ""
!insertmacro GAMES_CLOSED_FUNCTION "un."

; The games' folder gets the tables an earlier version kept in the install
; folder FOLDER (started there, the games now keep them in the games'
; folder); a table the games' folder has already stays, and so does the
; other one where it is.
!macro MOVE_TABLE folder name
  IfFileExists "${folder}\${name}" 0 +3
  IfFileExists "${GAMES_FOLDER}\${name}" +2 0
    Rename "${folder}\${name}" "${GAMES_FOLDER}\${name}"
!macroend

Function .onInit
  Call gamesClosed
FunctionEnd

Function un.onInit
  Call un.gamesClosed
FunctionEnd

Section "Install"
  SetShellVarContext current
  ; Again: a game may have been started while the folder was chosen.
  Call gamesClosed
  CreateDirectory "${GAMES_FOLDER}"

  ; An earlier install in another folder goes; what the player put there
  ; stays, and so does the folder then.
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $R0 "" earlierGone
  GetFullPathName $R0 "$R0"
  GetFullPathName $R1 "$INSTDIR"
  StrCmp $R0 "" earlierGone
  StrCmp $R0 $R1 earlierGone
  !insertmacro MOVE_TABLE "$R0" "korvalin.bst"
  !insertmacro MOVE_TABLE "$R0" "korva.bst"
  !insertmacro DELETE_INSTALLED_FILES "$R0"
  Delete "$R0\uninstall.exe"
  RMDir "$R0"
  earlierGone:

  SetOutPath "$INSTDIR"
  !insertmacro MOVE_TABLE "$INSTDIR" "korvalin.bst"
  !insertmacro MOVE_TABLE "$INSTDIR" "korva.bst"
  !insertmacro DELETE_INSTALLED_FILES "$INSTDIR"
  File "${STAGE}\korvalinx.exe"
  File "${STAGE}\korvalinx-classic.exe"
  File "${STAGE}\korvalin.ttl"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENCES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The games' folder: a title picture of the player's own is kept.
  IfFileExists "${GAMES_FOLDER}\korvalin.ttl" +2 0
    CopyFiles /SILENT "$INSTDIR\korvalin.ttl" "${GAMES_FOLDER}\korvalin.ttl"

  ; A shortcut starts in the folder that is the output path when it is made.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "${GAMES_FOLDER}"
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
  ; The size of the install folder in KiB, as the list of apps shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The tables and the title picture in %APPDATA%\korvalinx are the player's
; and stay.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\Korva Linx.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Korva Linx Classic.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  !insertmacro DELETE_INSTALLED_FILES "$INSTDIR"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
