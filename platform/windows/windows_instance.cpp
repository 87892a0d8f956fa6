/*
 * Detects another holder of a named mutex by creating it and reading the error code Windows leaves
 * behind.
 */
#include "platform/windows/windows_instance.h"

#include <windows.h>

#include <cstdio>
#include <utility>

namespace lumeroth::windows_platform {

WindowsInstanceCheck::WindowsInstanceCheck(std::string mutexName)
    : mutexName_(std::move(mutexName)) {}

WindowsInstanceCheck::~WindowsInstanceCheck() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool WindowsInstanceCheck::PrevInstance() {
  // A handle kept from an earlier call goes first; otherwise the mutex would still exist through
  // it and this object would report itself.
  if (mutex_ != nullptr) CloseHandle(mutex_);
  SetLastError(ERROR_SUCCESS);
  mutex_ = CreateMutexA(nullptr, FALSE, mutexName_.c_str());
  const DWORD error = GetLastError();
  if (mutex_ == nullptr) return error == ERROR_ACCESS_DENIED;
  return error == ERROR_ALREADY_EXISTS;
}

std::string PortLockName(std::int32_t address) {
  char name[48];
  std::snprintf(name, sizeof name, "Global\\Lumeroth.Port.0x%X", static_cast<unsigned>(address));
  return name;
}

}  // namespace lumeroth::windows_platform
