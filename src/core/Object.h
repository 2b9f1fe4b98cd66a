#pragma once
// Base of the program's objects and exceptions: the work log names the class
// and unit of the object that caught an exception, and the exception's class.
#include <QString>
#include <exception>
#include <string>

class TObject {
public:
  virtual ~TObject() = default;
  virtual const char *ClassName() const = 0;
  virtual const char *UnitName() const = 0;
};

// Put first in a class body: names the class and its unit for the work log.
#define ORVENT_OBJECT(Class, Unit)                                             \
public:                                                                        \
  const char *ClassName() const override { return #Class; }                    \
  const char *UnitName() const override { return Unit; }

// The program's exception: an operator-readable Russian message.
class Exception : public std::exception {
public:
  explicit Exception(const QString &message)
      : FMessage(message), FUtf8(message.toStdString()) {}
  const char *what() const noexcept override { return FUtf8.c_str(); }
  const QString &Message() const { return FMessage; }
  virtual const char *ClassName() const { return "Exception"; }

private:
  QString FMessage;
  std::string FUtf8;
};

#define ORVENT_EXCEPTION(Class)                                                \
  class Class : public Exception {                                             \
  public:                                                                      \
    using Exception::Exception;                                                \
    const char *ClassName() const override { return #Class; }                  \
  };

// A text that does not convert to a number or a date.
ORVENT_EXCEPTION(EConvertError)
// Reading or writing past the end of a buffer, or a malformed answer.
ORVENT_EXCEPTION(EReadError)
// File and folder failures.
ORVENT_EXCEPTION(EInOutError)

// The class name of any exception, as the work log writes it.
QString ExceptionClassName(const std::exception &e);
// The message of any exception (UTF-8 for foreign ones).
QString ExceptionMessage(const std::exception &e);
