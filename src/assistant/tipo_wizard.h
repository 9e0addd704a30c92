#pragma once

#include "tipo_opcao_wizard.h"

#include <QString>
#include <memory>
#include <vector>

// A tour: its title and its steps in order. Steps are held by pointer so that a step handed
// out while the tour is built stays valid as more are added.
struct tipoWizard {
    QString title;
    std::vector<std::unique_ptr<tipoOpcaoWizard>> options;
};
