// The bundled case base, copied into a temporary folder so that saves do not
// touch the original, with helpers to read its values and find substances.
#pragma once
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>

#include "core/KerTable.h"
#include "core/KerTypes.h"
#include "domain/AquBase.h"

struct TCaseBaseCopy {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<aquarix::TAquarix> db;
    TCaseBaseCopy() {
        file = dir.path() + "/Aquarix2010.dat";
        QFile::copy(QString(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat", file);
        db = kerno::MakeDatabase<aquarix::TAquarix>();
        db->ReadData(file.toStdString(), 1);
        db->SetStrucFileName(file.toStdString());
        db->FindVars();
    }
    // The case base file as it is on disk now.
    QString FileText() const {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    std::string Text(std::int32_t id, kerno::TVariable* v) const {
        std::string s;
        db->CaseVars1()->GetAsString(id, v, s, false);
        return s;
    }
    double Number(std::int32_t id, kerno::TVariable* v) const {
        double x = kerno::MissingFloat();
        db->CaseVars1()->GetAsDouble(id, v, x);
        return x;
    }
    // The first substance of the type and mode of action with an HC50 and a DT50.
    std::int32_t Substance(const std::string& type, const std::string& mode = {}) const {
        for (const auto* r : db->CaseVars1()->UniqueRecIDs()) {
            const std::int32_t id = r->ID();
            if (Text(id, db->VarTypeSub()) == type && (mode.empty() || Text(id, db->VarModeofAction()) == mode) &&
                !kerno::IsMissingFloat(Number(id, db->VarHC50())) && !kerno::IsMissingFloat(Number(id, db->VarDT50())))
                return id;
        }
        return 0;
    }
};
