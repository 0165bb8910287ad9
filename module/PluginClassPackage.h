#pragma once

#include "framework/registry/ClassPackage.h"

/// This module's class package: its name and its classes.
class CPluginClassPackage : public QRWApiLib::CQRW_ClassPackage {
public:
    HRESULT QRW_CALL GetPackageInfo(QRWCPP_PACKAGEINFO* info) override;

private:
    HRESULT RegisterClasses() override;
};
