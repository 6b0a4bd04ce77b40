/*
 * Pairs each successful OleInitialize or CoInitialize with one matching uninitialise call at scope
 * exit, so an object must be destroyed on the thread that made it.
 */
#include "platform/com_utils.h"

#include <windows.h>

#include <ole2.h>

#include "core/base/log.h"
#include "platform/sys_error.h"

OleInitializer::OleInitializer() {
  const HRESULT hr = OleInitialize(nullptr);
  // S_FALSE, returned when the thread was already initialised, counts as success and needs its own
  // OleUninitialize.
  succeeded_ = SUCCEEDED(hr);
  if (!succeeded_) {
    QLOGF_AS(Warning, "OleInitializer::OleInitializer", "%s",
             ("OleInitialize failed with " + comErrorText(hr)).c_str());
  }
}

OleInitializer::~OleInitializer() {
  if (succeeded_) OleUninitialize();
}

ComInitializer::ComInitializer() {
  const HRESULT hr = CoInitialize(nullptr);
  succeeded_ = SUCCEEDED(hr);
  if (!succeeded_) {
    QLOGF_AS(Warning, "ComInitializer::ComInitializer", "%s",
             ("CoInitialize failed with " + comErrorText(hr)).c_str());
  }
}

ComInitializer::~ComInitializer() {
  if (succeeded_) CoUninitialize();
}
