/*
 * Fires bullets from an aircraft and carries each one through to its removal. fireBullet builds
 * the bullet, places it ahead of the main part, gives it velocity and mass, and hands it to the
 * scene. From then on stepObject passes each step to BodyPart until onCollision sets hit, the one
 * flag that links the two. The collision only produces the effects; taking the bullet out of the
 * scene and destroying its body waits for the next stepObject.
 */
#include "aircraft/Bullet.h"

#include "aircraft/FlyingModel.h"
#include "platform/Mesh.h"
#include "world/CollisionModel.h"
#include "world/ParticleEmitter.h"
#include "world/SceneBase.h"
#include "world/WaterObject.h"

namespace vx {

Bullet::Bullet()
{
    alphaBlend = 0;
    alphaTest = 0;
    specular = 0;
    receivesShadows = 0;
    // This type is what canCollideWith tests to keep bullets from hitting each other.
    // BodyPart::canCollideWith accepts whatever is not typed BODY, so aircraft parts do collide
    // with bullets.
    objectType = BULLET;
}

bool Bullet::canCollideWith(WorldObject* other) { return !other || other->objectType != BULLET; }

void Bullet::cullByDistance(const Vector3& eye) { sortKey = vector3LengthSq(eye - boundCentre); }

void Bullet::puffSmoke()
{
    if (!scene)
        return;
    if (ParticleEmitter* smoke = scene->bulletSmoke.get()) {
        smoke->boundCentre = boundCentre;
        for (int i = 0; i < PUFFS; ++i)
            smoke->emitParticle();
    }
    scene->playSoundAt(scene->hitSoundIndex, boundCentre);
}

void Bullet::onCollision(const Vector3*, const Vector3*, const float*, int, WorldObject* other)
{
    // Only the first contact counts: the bullet is gone at the next step.
    if (hit)
        return;
    hit = true;
    if (other && (other->objectType == WATER || other->objectType == WATER_REF)) {
        if (auto* water = dynamic_cast<WaterObject*>(other)) {
            // A quarter of the bullet's velocity goes into the splash: at 125 that is 31.25.
            const Vector3 velocity = getBodyLinearVelocity() * 0.25f;
            for (int i = 0; i < PUFFS; ++i)
                water->splash(boundCentre, velocity);
        }
        return;
    }
    puffSmoke();
}

void Bullet::stepObject(float dt)
{
    if (!hit) {
        BodyPart::stepObject(dt);
        return;
    }
    if (!scene) {
        if (bodyId)
            dBodyDestroy(bodyId);
        bodyId = nullptr;
        return;
    }
    // Out of every list and grid now (the scene leaves an empty slot while it
    // steps), the body gone, and the object itself deleted once the step ends.
    if (scene->holdsObject(this))
        scene->removeObject(objectIndex);
    if (bodyId)
        dBodyDestroy(bodyId);
    bodyId = nullptr;
    scene->discardObject(this);
}

// ---------------------------------------------------------------------------
// Firing, an operation of the aircraft

void FlyingModel::fireBullet()
{
    BodyPart* main = numParts > 0 ? parts[0] : nullptr;
    // An aircraft that has lost parts cannot fire, nor can one whose scene has no bullet mesh.
    if (partsDetached || !main || !main->scene || !main->scene->bulletMesh)
        return;
    SceneBase* scene = main->scene;
    auto* bullet = new Bullet;
    dBodyEnable(bullet->bodyId);
    bullet->scene = scene;
    bullet->setModel(scene->bulletMesh.get());

    const Vector3 forward = vector3TransformNormal(Vector3(0, 0, 1), main->worldMatrix);
    bullet->worldMatrix = main->worldMatrix;
    // Measured from the main part's origin: a shadowSize of 0.8 puts the bullet 1.2 ahead, outside
    // the part's own radius, so that it does not start in contact with it.
    const Vector3 muzzle = Vector3(main->worldMatrix.m[3][0], main->worldMatrix.m[3][1], main->worldMatrix.m[3][2]) +
        forward * (Bullet::MUZZLE_DISTANCE * main->shadowSize);
    bullet->worldMatrix.m[3][0] = muzzle.x;
    bullet->worldMatrix.m[3][1] = muzzle.y;
    bullet->worldMatrix.m[3][2] = muzzle.z;
    bullet->drawMatrix = bullet->worldMatrix;
    bullet->boundCentre = muzzle;
    bullet->setBodyPosition(muzzle);
    Matrix rotation;
    main->getBodyRotationMatrix(rotation);
    bullet->setBodyRotation(rotation);
    if (bullet->collisionModel) {
        bullet->collisionModel->setModelTransform(bullet->worldMatrix);
        bullet->collisionModel->setModelTransform(bullet->worldMatrix);
    }
    bullet->setBodyAngularVelocity(Vector3());
    // Not added to the aircraft's own velocity.
    bullet->setBodyLinearVelocity(forward * Bullet::SPEED);
    // The body itself carries the bullet's mass, so a hit shoves with the bullet's momentum.
    bullet->setMassAndInertia(Bullet::BULLET_MASS,
                              Vector3(Bullet::BULLET_INERTIA, Bullet::BULLET_INERTIA, Bullet::BULLET_INERTIA));
    bullet->material = 1;
    bullet->independent = 1;
    // The scene takes the bullet over only on success. After a refusal the body and the object
    // have to be released here, and no shot is heard.
    if (!scene->addObject(bullet)) {
        dBodyDestroy(bullet->bodyId);
        bullet->bodyId = nullptr;
        delete bullet;
        return;
    }
    scene->playSoundAt(scene->fireSoundIndex, main->boundCentre);
}

} // namespace vx
