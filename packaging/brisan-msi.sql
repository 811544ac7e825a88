-- What scripts/package adds to the package that wixl makes, which wixl cannot express (one query a line).
-- scripts/package puts the programs' version ("1.1.0.0", from the build) for @FILE_VERSION@.
-- The programs are versioned files, as their version resources say (language: US English).
UPDATE `File` SET `Version` = '@FILE_VERSION@', `Language` = '1033' WHERE `File` = 'brisan.exe' OR `File` = 'brisan_cli.exe'
-- The program cannot be left out (msidbFeatureAttributesUIDisallowAbsent), and no feature is advertised
-- (msidbFeatureAttributesDisallowAdvertise): each is installed or absent.
UPDATE `Feature` SET `Attributes` = 24 WHERE `Feature` = 'Program'
UPDATE `Feature` SET `Attributes` = 8 WHERE `Feature` = 'Shortcut' OR `Feature` = 'ExplorerEntry'
-- ADDTOPATH=1: the program's folder is appended to the system PATH, and taken out again on uninstall.
CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)
INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[~];[INSTALLDIR]', 'PathEntry')
-- Wine's msiexec leaves a component whose condition is false out of the uninstall too, hence REMOVE.
UPDATE `Component` SET `Condition` = 'ADDTOPATH = 1 OR REMOVE ~= "ALL"' WHERE `Component` = 'PathEntry'
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)
-- The verb's keys go whole on uninstall, not only the values the package wrote into them.
INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('FilesVerbKey', 2, 'Software\Classes\*\shell\Brisan', '-', 'ExplorerEntry')
INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('FoldersVerbKey', 2, 'Software\Classes\Directory\shell\Brisan', '-', 'ExplorerEntry')
