// Identifiers of the program's resources.
#pragma once

#define IDI_BRISAN 1

// Method titles: IDS_METHOD_FIRST + the method's number.
#define IDS_METHOD_FIRST 100
#define IDS_USER_CANCELLED 200
