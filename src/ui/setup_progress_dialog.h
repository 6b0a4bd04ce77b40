// The progress dialog shown while the package runs.
#pragma once

class CSetupProgressDialog {
 public:
  void createModeless();
  void showModal();
  void hide();
  void destroy();
};
