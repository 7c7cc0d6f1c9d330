// The value classes, one per kind of datum.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/KerAbstr.h"

namespace kerno {

// Free text; missing when empty.
class TMemoValue : public TValue {
public:
    using TValue::TValue;
    std::string ValueText() const override { return FValue; }
    std::string RawValueText() const override { return FValue; }
    void SetValueText(const std::string& text) override { FValue = text; }
    double GetAsFloat() const override { return 0; }
    void SetFloatValue(double x) override;
    void ClearToMissing() override { FValue.clear(); }
    std::string GetAsEncrypted() const override;
    void SetAsEncryptedText(const std::string& text) override;
    bool GetMissing() const override { return FValue.empty(); }

protected:
    std::string FValue;
};

// A category text of its parent; reads as "True"/"False" through a category view.
class TStringValue : public TMemoValue {
public:
    using TMemoValue::TMemoValue;
    std::string ValueText() const override { return ValueTextFor(*FParent); }
    void SetValueText(const std::string& text) override;
    double GetAsFloat() const override { return FloatFor(*FParent); }
    void SetFloatValue(double x) override;
    // Padded with blanks so that the length does not give the category away.
    std::string GetAsEncrypted() const override { return EncryptedFor(*FParent); }
    double FloatFor(const TAbstrVariable& P) const override;
    std::string ValueTextFor(const TAbstrVariable& P) const override;
    std::string EncryptedFor(const TAbstrVariable& P) const override;
    // A protected category is still a category of the parent.
    void SetAsEncryptedText(const std::string& text) override;
};

class TOrdinalValue : public TStringValue {
public:
    using TStringValue::TStringValue;
};

class TTimeSeriesValue : public TMemoValue {
public:
    using TMemoValue::TMemoValue;
};

// 64-bit float; missing is the MissingFloat bit pattern.
class TDoubleValue : public TValue {
public:
    using TValue::TValue;
    std::string ValueText() const override;
    std::string RawValueText() const override { return ValueText(); }
    void SetValueText(const std::string& text) override;
    double GetAsFloat() const override { return FValue; }
    void SetFloatValue(double x) override { FValue = x; }
    void ClearToMissing() override;
    std::string GetAsEncrypted() const override;
    void SetAsEncryptedText(const std::string& text) override;
    bool GetMissing() const override;
    std::string ExactTextFor(const TAbstrVariable& P) const override;

private:
    double FValue = 0;
};

// 32-bit integer; missing is the smallest 32-bit integer. Its sort key is its value.
class TIntegerValue : public TValue {
public:
    using TValue::TValue;
    TKernoID GetID() const override { return TKernoID::OfInt(FValue); }
    std::int32_t GetAsInteger() const override { return FValue; }
    void SetAsIntegerValue(std::int32_t v) override { FValue = v; }
    std::string ValueText() const override;
    std::string RawValueText() const override { return ValueText(); }
    void SetValueText(const std::string& text) override;
    double GetAsFloat() const override { return FValue; }
    void SetFloatValue(double x) override;
    void ClearToMissing() override { FValue = MissingInteger; }
    std::string GetAsEncrypted() const override;
    void SetAsEncryptedText(const std::string& text) override;
    bool GetMissing() const override { return FValue == MissingInteger; }

private:
    std::int32_t FValue = 0;
};

// One byte: 1 true, 0 false, 255 missing.
class TBooleanValue : public TValue {
public:
    using TValue::TValue;
    std::string ValueText() const override { return FValue == 1 ? "True" : "False"; }
    std::string RawValueText() const override { return ValueText(); }
    void SetValueText(const std::string& text) override;
    double GetAsFloat() const override { return FValue; }
    void SetFloatValue(double x) override;
    void ClearToMissing() override { FValue = MissingBoolean; }
    std::string GetAsEncrypted() const override;
    void SetAsEncryptedText(const std::string& text) override;
    bool GetMissing() const override { return FValue == MissingBoolean; }

private:
    std::uint8_t FValue = 0;
};

// Calls make(std::type_identity<V>{}) with the value class V that holds the
// values of a type and returns its result; R{} for vt_nothing.
template <class R, class Make>
R WithValueClass(TValType type, Make&& make) {
    switch (type) {
        case vt_nothing:
            break;
        case vt_string:
        case vt_CalcString:
            return make(std::type_identity<TStringValue>{});
        case vt_ordinal:
            return make(std::type_identity<TOrdinalValue>{});
        case vt_integer:
            return make(std::type_identity<TIntegerValue>{});
        case vt_float:
        case vt_Calculated:
            return make(std::type_identity<TDoubleValue>{});
        case vt_timeseries:
            return make(std::type_identity<TTimeSeriesValue>{});
        case vt_Memo:
            return make(std::type_identity<TMemoValue>{});
        case vt_Boolean:
            return make(std::type_identity<TBooleanValue>{});
    }
    return R{};
}

}  // namespace kerno
