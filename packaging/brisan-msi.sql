-- What scripts/package adds to the package that wixl makes, which wixl cannot express (one query a line).
-- ADDTOPATH=1: the program's folder is appended to the system PATH, and taken out again on uninstall.
CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)
INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[~];[INSTALLDIR]', 'PathEntry')
-- Wine's msiexec leaves a component whose condition is false out of the uninstall too, hence REMOVE.
UPDATE `Component` SET `Condition` = 'ADDTOPATH = 1 OR REMOVE ~= "ALL"' WHERE `Component` = 'PathEntry'
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)
-- The verb's keys go whole on uninstall, not only the values the package wrote into them.
INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('FilesVerbKey', 2, 'Software\Classes\*\shell\Brisan', '-', 'Program')
INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('FoldersVerbKey', 2, 'Software\Classes\Directory\shell\Brisan', '-', 'Program')
