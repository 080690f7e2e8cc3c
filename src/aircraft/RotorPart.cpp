#include "aircraft/RotorPart.h"

#include <istream>
#include <memory>
#include <ostream>

#include "aircraft/ModelBase.h"
#include "platform/Mesh.h"

namespace vx {

RotorPart::RotorPart()
{
    partType = PART_ROTOR;
    category = 5;
    role = 5;
    inputCount = 0;
    engineIndex = parentIndex;
}

RotorPart::~RotorPart()
{
    // Back to the blade set, which the body part deletes; the disc is ours.
    if (bladeMesh)
        model = bladeMesh;
    if (bladeCollision)
        collisionModel = bladeCollision;
    if (discMesh != model)
        delete discMesh;
    discMesh = nullptr;
}

int RotorPart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    if (const int result = readAerofoilBlock(in, renderer, owningModel))
        return result;
    std::unique_ptr<Mesh> disc;
    if (loadMeshFile(disc, renderer, partName + "2.x") != 0)
        loadMeshFile(disc, renderer, partName + ".x");
    discMesh = disc.release();
    if (discMesh)
        discCollision = collisionModel;
    bladeCollision = collisionModel;
    bladeMesh = model;

    std::string label;
    int flag = 0;
    in >> label >> pitchMin >> defaultPitchMin >> pitchMax >> defaultPitchMax >> rotorKind >> gearRatio;
    in >> label >> precessionDamping >> defaultPrecessionDamping >> precessionCoupling >> defaultPrecessionCoupling
        >> reservedPrecession[1] >> reservedPrecession[0] >> engineIndex >> reservedPrecession[2]
        >> reservedPrecession[3] >> cyclicGain[0] >> cyclicGain[1] >> defaultCyclicGain[0] >> defaultCyclicGain[1];
    in >> label >> gyroGain >> defaultGyroGain >> flag;
    headingHold = flag != 0;
    in >> label >> gyroSensitivity >> defaultGyroSensitivity;
    in >> label >> reservedOffsetPitch[0] >> reservedOffsetPitch[1] >> torqueFeedback >> defaultTorqueFeedback;
    in >> label >> reservedTorqueEffect[0] >> reservedTorqueEffect[1];
    in >> label >> reservedBladeStiffness[0] >> reservedBladeStiffness[1];
    in >> label >> reservedResponse[0] >> reservedResponse[1];
    in >> label >> spinDirection >> defaultSpinDirection;
    in >> label >> propDiameter >> defaultPropDiameter >> propPitch >> defaultPropPitch >> flag;
    strikeProof = flag != 0;
    // Every loaded rotor turns the same way whatever its file says.
    spinDirection = -1.0f;
    in >> label >> sideDragEffect >> defaultSideDragEffect;
    in >> label >> flag;
    ductedFan = flag != 0;
    in >> label >> windAdj >> defaultWindAdj;
    return in ? 0 : MODEL_FILE_ERROR;
}

int RotorPart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeAerofoilBlock(out, withMesh);
    out << "rotor " << pitchMin << ' ' << defaultPitchMin << ' ' << pitchMax << ' ' << defaultPitchMax << ' '
        << rotorKind << ' ' << gearRatio << '\n';
    out << "procession " << precessionDamping << ' ' << defaultPrecessionDamping << ' ' << precessionCoupling << ' '
        << defaultPrecessionCoupling << ' ' << reservedPrecession[1] << ' ' << reservedPrecession[0] << ' '
        << engineIndex << ' ' << reservedPrecession[2] << ' ' << reservedPrecession[3] << ' ' << cyclicGain[0]
        << ' ' << cyclicGain[1] << ' ' << defaultCyclicGain[0] << ' ' << defaultCyclicGain[1] << '\n';
    out << "Gyro " << gyroGain << ' ' << defaultGyroGain << ' ' << int(headingHold) << '\n';
    out << "GyroSensitivity " << gyroSensitivity << ' ' << defaultGyroSensitivity << '\n';
    out << "offsetPitch " << reservedOffsetPitch[0] << ' ' << reservedOffsetPitch[1] << ' ' << torqueFeedback << ' '
        << defaultTorqueFeedback << '\n';
    out << "torqueEffect " << reservedTorqueEffect[0] << ' ' << reservedTorqueEffect[1] << '\n';
    out << "bladeStiffness " << reservedBladeStiffness[0] << ' ' << reservedBladeStiffness[1] << '\n';
    out << "Response " << reservedResponse[0] << ' ' << reservedResponse[1] << '\n';
    out << "spinDirection " << spinDirection << ' ' << defaultSpinDirection << '\n';
    out << "props " << propDiameter << ' ' << defaultPropDiameter << ' ' << propPitch << ' ' << defaultPropPitch
        << ' ' << int(strikeProof) << '\n';
    out << "sideDragEffect " << sideDragEffect << ' ' << defaultSideDragEffect << '\n';
    out << "ductedFan " << int(ductedFan) << '\n';
    out << "windAdj " << windAdj << ' ' << defaultWindAdj << '\n';
    return 0;
}

} // namespace vx
