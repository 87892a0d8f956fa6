#include "platform/windows/windows_instance.h"

#include <windows.h>

#include <utility>

namespace lumeroth::windows_platform {

WindowsInstanceCheck::WindowsInstanceCheck(std::string mutexName)
    : mutexName_(std::move(mutexName)) {}

WindowsInstanceCheck::~WindowsInstanceCheck() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool WindowsInstanceCheck::PrevInstance() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
  SetLastError(ERROR_SUCCESS);
  mutex_ = CreateMutexA(nullptr, FALSE, mutexName_.c_str());
  return mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace lumeroth::windows_platform
