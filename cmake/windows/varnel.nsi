; The per-user installer of Varnel for Windows, built by make-packages.sh:
;   makensis -DVERSION=x.y.z [-DBUILD=n] -DEXE32=... -DEXE64=... -DDATA=... -DICON=... -DOUTFILE=... varnel.nsi
; No administrator rights: the program goes under the user's programs folder,
; the settings under a data folder of the user's, never under Program Files
; (the program writes its current folder).
Unicode true
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

Name "Varnel ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
!ifndef BUILD
  !define BUILD 0
!endif
VIProductVersion "${VERSION}.${BUILD}"
VIAddVersionKey "ProductName" "Varnel"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}.${BUILD}"
VIAddVersionKey "FileDescription" "Varnel ${VERSION} setup (for one user)"
VIAddVersionKey "CompanyName" "Varnel"
VIAddVersionKey "LegalCopyright" "Varnel"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Varnel"
SetCompressor /SOLID lzma
ShowInstDetails show

!define DATADIR "$LOCALAPPDATA\Varnel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel"

; The pages say where the settings live and that they stay: a user who
; installs again or uninstalls must not fear for them.
DirText "Setup installs Varnel ${VERSION} for you alone into the folder below. Its settings (VARNEL.INI) and its run log (VARNEL.LOG) live in the data folder ${DATADIR}: installing again keeps them, and so does uninstalling." \
  "Program folder (never under Program Files)"
UninstallText "This removes Varnel, its Start-menu entries and the daily task named Varnel. Your settings (VARNEL.INI) and run log (VARNEL.LOG) stay in ${DATADIR}; delete that folder yourself if you no longer want them."
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Varnel"
  SetOutPath "$INSTDIR"
  ; The program that matches the system: a 32-bit one on 64-bit Windows
  ; would see System32 redirected and miss the logs kept there.
  ${If} ${RunningX64}
    File "/oname=varnel.exe" "${EXE64}"
  ${Else}
    File "/oname=varnel.exe" "${EXE32}"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The data folder is the program's current folder. A settings file that
  ; is already there is the user's and stays as it is.
  SetOutPath "${DATADIR}"
  SetOverwrite off
  File "${DATA}\VARNEL.INI"
  SetOverwrite on
  File "${DATA}\readme.txt"
  File "${DATA}\varnel-task.xml"

  ; A shortcut's working folder is the output path when it is made.
  CreateDirectory "$SMPROGRAMS\Varnel"
  CreateShortCut "$SMPROGRAMS\Varnel\Varnel.lnk" "$INSTDIR\varnel.exe" "" "$INSTDIR\varnel.exe" 0
  CreateShortCut "$SMPROGRAMS\Varnel\Varnel settings.lnk" "${DATADIR}\VARNEL.INI"
  CreateShortCut "$SMPROGRAMS\Varnel\Varnel readme.lnk" "${DATADIR}\readme.txt"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Varnel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varnel.exe,0"
  ; In KiB, as Apps and Features shows it: the program and the data folder.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "${DATADIR}" "/S=0K" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Varnel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Keeps the user's VARNEL.INI and VARNEL.LOG (and anything else they put in
; the data folder); removes only what the installer put there.
Section "Uninstall"
  ; The daily task the readme tells the user to create would start a
  ; program that is no longer there. Not there at all is as good.
  nsExec::Exec '"$SYSDIR\schtasks.exe" /delete /tn Varnel /f'
  Pop $0
  Delete "$SMPROGRAMS\Varnel\Varnel.lnk"
  Delete "$SMPROGRAMS\Varnel\Varnel settings.lnk"
  Delete "$SMPROGRAMS\Varnel\Varnel readme.lnk"
  RMDir "$SMPROGRAMS\Varnel"
  Delete "${DATADIR}\readme.txt"
  Delete "${DATADIR}\varnel-task.xml"
  RMDir "${DATADIR}"
  Delete "$INSTDIR\varnel.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
