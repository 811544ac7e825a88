// The one exception type of the program: a message for the user.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::wstring message);
  const std::wstring& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FNarrow.c_str(); }

private:
  std::wstring FMessage;
  std::string FNarrow;  // UTF-8 form, for what()
};

// The user's cancel: the general type with the string table's "User cancelled", told apart from
// every other failure by its type, never by its text.
class EUserCancel : public Exception {
public:
  EUserCancel();
};

// The message of an exception: the program's own message, or the runtime's text.
std::wstring ExceptionText(const std::exception& e);

// Text of a string-table entry of the running module; empty when there is none.
std::wstring LoadResString(unsigned id);
