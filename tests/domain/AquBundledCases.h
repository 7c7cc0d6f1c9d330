// Tests on the bundled case base: the database read from it, and the model
// of one substance that the gradient and thread tests sweep.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquModel.h"
#include "platform/Platform.h"

namespace aquarix::test {

class BundledCaseBase : public ::testing::Test {
protected:
    kerno::TScopedHeadless ui;
    std::unique_ptr<TAquarix> db = kerno::MakeDatabase<TAquarix>();

    void SetUp() override {
        db->ReadData(std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat", 1);
        ASSERT_TRUE(db->FindVars());
    }
    // The first substance of the given type, -1 when there is none.
    std::int32_t SubstanceOfType(const std::string& type) {
        for (const auto* record : db->CaseVars1()->UniqueRecIDs()) {
            std::string t;
            if (db->CaseVars1()->GetAsString(record->ID(), db->VarTypeSub(), t, false) && t == type)
                return record->ID();
        }
        return -1;
    }
    // The first insecticide at tu toxic units, weighed by mode of action and
    // by toxic units when asked, with the nearby toxic units as criterion.
    TSubstanceChoice NearbyToxicUnits(double tu, bool weighToxicUnits = true) {
        TSubstanceChoice c;
        c.SubstanceID = SubstanceOfType("Insecticide");
        c.ToxicUnits = tu;
        c.ConcentrationText = "1";
        c.Weight[wh_Toxic_unit] = weighToxicUnits;
        c.Weight[wh_Mode_of_action] = true;
        c.Select[sel_Nearby_toxic_unit] = true;
        return c;
    }
};

}  // namespace aquarix::test
