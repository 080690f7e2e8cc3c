#include "aircraft/AerofoilPart.h"

#include <istream>
#include <ostream>

#include "aircraft/ModelBase.h"

namespace vx {

AerofoilPart::AerofoilPart()
{
    partType = PART_AEROFOIL;
    category = 4;
    inputCount = 2;
    inputChannel[0] = inputChannel[1] = 7;
    inputMultiplier[0] = inputMultiplier[1] = 1;
    liftCo = 1.2f;
}

AerofoilPart::~AerofoilPart() = default;

int AerofoilPart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    return readAerofoilBlock(in, renderer, owningModel);
}

int AerofoilPart::readAerofoilBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    if (const int result = readBodyBlock(in, renderer, owningModel))
        return result;
    for (int i = 0; i < TABLE_POINTS; ++i) {
        in >> liftTable[i] >> dragTable[i] >> momentTable[i] >> angleTable[i] >> defaultLiftTable[i]
            >> defaultDragTable[i] >> defaultMomentTable[i] >> defaultAngleTable[i];
    }
    in >> span >> rootChord >> tipChord >> defaultSpan >> defaultRootChord >> defaultTipChord;
    in >> liftGain[0] >> liftGain[1] >> angleGain[0] >> angleGain[1] >> defaultLiftGain[0] >> defaultLiftGain[1]
        >> defaultAngleGain[0] >> defaultAngleGain[1];
    if (!in)
        return MODEL_FILE_ERROR;
    dragGain[0] = 0.2f * liftGain[0];
    dragGain[1] = 0.2f * liftGain[1];
    return 0;
}

int AerofoilPart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeAerofoilBlock(out, withMesh);
    return 0;
}

void AerofoilPart::writeAerofoilBlock(std::ostream& out, bool withMesh)
{
    writeBodyBlock(out, withMesh);
    for (int i = 0; i < TABLE_POINTS; ++i) {
        out << liftTable[i] << ' ' << dragTable[i] << ' ' << momentTable[i] << ' ' << angleTable[i] << ' '
            << defaultLiftTable[i] << ' ' << defaultDragTable[i] << ' ' << defaultMomentTable[i] << ' '
            << defaultAngleTable[i] << '\n';
    }
    out << span << ' ' << rootChord << ' ' << tipChord << ' ' << defaultSpan << ' ' << defaultRootChord << ' '
        << defaultTipChord << '\n';
    out << liftGain[0] << ' ' << liftGain[1] << ' ' << angleGain[0] << ' ' << angleGain[1] << ' '
        << defaultLiftGain[0] << ' ' << defaultLiftGain[1] << ' ' << defaultAngleGain[0] << ' '
        << defaultAngleGain[1] << '\n';
}

} // namespace vx
