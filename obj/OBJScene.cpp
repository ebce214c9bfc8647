/*
 * Builds a fresh scene and runs the OBJ reader on it through a short-lived context, returning the
 * scene only when the reader succeeds and releasing it otherwise.
 */
#include "obj/OBJScene.h"

#include "obj/OBJLoad.h"
#include "scene/FreeScene.h"
#include "scene/Scene3D.h"

Scene3D* newOBJScene()
{
    OBJLoadContext* context = static_cast<OBJLoadContext*>(checkedAlloc(sizeof(OBJLoadContext)));
    if (!context)
        return nullptr;
    context->objectPath = nullptr;
    context->scene = newScene();
    if (!context->scene) {
        freeBlock(context);
        return nullptr;
    }

    Scene3D* scene = nullptr;
    if (loadOBJ(context) == 1)
        scene = context->scene;
    else
        freeScene(context->scene);  // null when the reader released it itself
    // The context goes in both outcomes; only the scene can outlive it.
    freeBlock(context);
    return scene;
}
