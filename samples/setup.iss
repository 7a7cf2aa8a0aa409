; Installation script of the sample set: Kalendáø svátkù 1.0 (Name Day Calendar).
; Windows-1250 text. The package setup.pak is made from setup.manifest.

[Parvane]
Title=Kalendáø svátkù 1.0
AppName=Kalendáø svátkù
Company=Ukázková firma s.r.o.
Version=1.0
szDir=<ProgramFilesDir>\Kalendáø svátkù
szDirReg=
InformationTxt=readme.txt
SoftwareLicenseTxt=licence.txt
WelcomeImage=uvod.jpg
GroundImage=pozadi.jpg
ScreenType=1
GroundType=8
ViewType=4
Color1R=0
Color1G=0
Color1B=160
Color2R=0
Color2G=0
Color2B=32
ViewTitle=1
LangInit=2
Restart=0
RegisterUninstaller=1
UninstallKey=Kalendáø svátkù

[Dialogs]
Welcome_Image=1
Welcome_Messages=1
Software_License_Agreement=1
Readme_Information=1
Choose_Destination_Location=1
Choose_BDE_Destination_Location=1
Setup_Type=1
Custom_Setup=1
Select_Program_Folder=1
Start_Copying_Files=1
Progress_Indicator=1
Setup_Complete=1

[Sections]
Items=8
Item1Name=Program
Item1szDir=<InstallDir>
Item1InfoLine=Kalendáø a seznam jmen (nutné)
Item1FilesCount=3
Item1InstMust=1
Item1InstInit=1
Item1Type=0
Item2Name=Dokumentace
Item2szDir=<InstallDir>\Dokumentace
Item2InfoLine=Pøíruèka uživatele
Item2FilesCount=1
Item2InstMust=0
Item2InstInit=1
Item2Type=0
Item3Name=Pøíklady
Item3szDir=<InstallDir>\Pøíklady
Item3InfoLine=Ukázkové seznamy blízkých (soubory .svatky)
Item3FilesCount=2
Item3InstMust=0
Item3InstInit=0
Item3Type=0
Item4Name=Odinstalace
Item4szDir=<InstallDir>
Item4InfoLine=Údaje pro odinstalaci
Item4FilesCount=2
Item4InstMust=1
Item4InstInit=1
Item4Type=4
Item5Name=Nastavení
Item5szDir=<InstallDir>
Item5InfoLine=Soubor nastavení s vaší složkou
Item5FilesCount=1
Item5InstMust=1
Item5InstInit=1
Item5Type=16
Item6Name=Databázový stroj
Item6szDir=<CommonFilesDir>\Ukázková firma\Databáze
Item6InfoLine=Datové soubory databázového stroje
Item6FilesCount=2
Item6InstMust=0
Item6InstInit=1
Item6Type=8
Item7Name=Rozšíøení
Item7szDir=<InstallDir>\Skripty
Item7InfoLine=Uživatelské skripty pøipomínek
Item7FilesCount=1
Item7InstMust=0
Item7InstInit=0
Item7Type=32
Item8Name=Texty
Item8szDir=<InstallDir>
Item8InfoLine=Èti mì a licenèní smlouva
Item8FilesCount=2
Item8InstMust=0
Item8InstInit=0
Item8Type=0

[Register]
Regs=4
Reg1Key=HKEY_LOCAL_MACHINE\SOFTWARE\Ukázková firma\Kalendáø svátkù
Reg1ValueDataType=0
Reg2Key=HKEY_LOCAL_MACHINE\SOFTWARE\Ukázková firma\Kalendáø svátkù\1.0
Reg2ValueName=InstallDir
Reg2ValueData=<InstallDir>
Reg2ValueDataType=1
Reg3Key=HKEY_LOCAL_MACHINE\SOFTWARE\Ukázková firma\Kalendáø svátkù\1.0
Reg3ValueName=DnyPredem
Reg3ValueData=3
Reg3ValueDataType=2
Reg4Key=HKEY_CURRENT_USER\Software\Ukázková firma\Kalendáø svátkù
Reg4ValueName=ZobrazitPriStartu
Reg4ValueData=1
Reg4ValueDataType=4

[BDE Register]
Regs=2
Reg1Key=HKEY_LOCAL_MACHINE\SOFTWARE\Ukázková firma\Databázový stroj
Reg1ValueName=Root
Reg1ValueData=<BDEInstallDir>
Reg1ValueDataType=1
Reg2Key=HKEY_LOCAL_MACHINE\SOFTWARE\Ukázková firma\Databázový stroj
Reg2ValueName=ConfigFile
Reg2ValueData=<BDEInstallDir>\engine.cfg
Reg2ValueDataType=1

[UnInstall Register]
; The entry in the system's list of installed programs: parvane build adds DisplayName,
; DisplayVersion, Publisher, DisplayIcon, InstallLocation, EstimatedSize, UninstallString,
; QuietUninstallString, NoModify and NoRepair here (RegisterUninstaller=1 above). Values of
; one's own go with them under the same key. Written by hand, the uninstall command keeps its
; quotes only when the whole value is quoted once more (the outer pair is taken away when
; the script is read):
;   RegNValueData=""<InstallDir>\unsetup.exe" "<DelListFile>""
Regs=1
Reg1Key=HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Kalendáø svátkù
Reg1ValueName=Comments
Reg1ValueData=Kalendáø svátkù se seznamem jmen
Reg1ValueDataType=1

[UserScript Register]
Regs=1
Reg1Key=HKEY_CURRENT_USER\Software\Ukázková firma\Kalendáø svátkù
Reg1ValueName=Skripty
Reg1ValueData=<InstallDir>\Skripty
Reg1ValueDataType=1

[Program Manager]
GroupName=<AppTitle>
Items=4
Item1Name=Kalendáø svátkù
Item1Path=<InstallDir>\Svatky.exe
Item2Name=Pøíruèka
Item2Path=<InstallDir>\Dokumentace\Pøíruèka.txt
Item3Name=Odinstalace
Item3Path=<InstallDir>\odinstalace.txt
Item4Name=Seznam jmen
Item4Path=<InstallDir>\svatky.txt

[ShortCuts]
Items=1
Item1Name=Kalendáø svátkù
Item1Path=<SHDesktop>
Item1Arguments=
Item1FileName=<InstallDir>\Svatky.exe

[Associate]
Items=1
Item1Ext=.svatky
Item1Key=KalendarSvatku.Seznam
Item1Desc=Seznam svátkù blízkých
Item1Icon=<InstallDir>\Svatky.exe,0
Item1Prg=<InstallDir>\Svatky.exe

[Last Running]
; A value loses one pair of enclosing quotes when it is read; the inner pair keeps the
; spaces of the program's folder inside its name.
Runs=1
Run1CmdLine=""<InstallDir>\Svatky.exe""
Run1CmdShow=1
Run1Wait=1
