/*
 * Gives the work log the class name and message of an exception, using Exception's own where it is
 * one and RTTI and what() otherwise.
 */
#include "core/Object.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

QString ExceptionClassName(const std::exception &e) {
  if (auto *own = dynamic_cast<const Exception *>(&e))
    return QString::fromLatin1(own->ClassName());
  int status = 0;
  char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  QString result = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
  // The demangled name is allocated with malloc; free accepts the null of a failed call.
  std::free(name);
  return result;
}

QString ExceptionMessage(const std::exception &e) {
  if (auto *own = dynamic_cast<const Exception *>(&e))
    return own->Message();
  return QString::fromUtf8(e.what());
}
