/*
 * Tears down a scene from the leaves up. Each mesh's and instance's own arrays are released while
 * their records are still reachable. Only then are the record lists freed with freeList, and the
 * scene itself last.
 */
#include "scene/FreeScene.h"

void freeMeshFaces(Mesh3D* mesh)
{
    // A mesh with a chain of index blocks releases that chain instead of each face's four index
    // arrays; otherwise each face's arrays are freed one by one.
    if (mesh->indexBlocks) {
        while (IndexBlock* block = mesh->indexBlocks) {
            mesh->indexBlocks = block->next;
            freeBlock(block);
        }
    } else if (mesh->faces) {
        for (int32_t i = 0; i < mesh->faceCount; ++i) {
            Face3D& face = mesh->faces[i];
            freeBlock(face.vertexIndices);
            freeBlock(face.normalIndices);
            freeBlock(face.uvIndices);
            freeBlock(face.auxIndices);
        }
    }
    // The faces pointer and the count are cleared so that no count outlives its array.
    freeBlock(mesh->faces);
    mesh->faces = nullptr;
    mesh->faceCount = 0;
}

static void freeMeshArrays(Mesh3D* mesh)
{
    freeBlock(mesh->vertices);
    freeBlock(mesh->normals);
    freeMeshFaces(mesh);
    freeBlock(mesh->uvs);
    freeBlock(mesh->vnvl);
    freeBlock(mesh->lncl);
    freeBlock(mesh->lnfl);
    freeBlock(mesh->lnmt);
}

// Each track's keys, then that track.
static void freeTracks(KeyTrack3D*& head)
{
    while (head) {
        KeyTrack3D* next = head->next;
        freeBlock(head->keys);
        freeBlock(head);
        // head ends null, so the instance keeps no dangling track pointer.
        head = next;
    }
}

void freeScene(Scene3D* scene)
{
    if (!scene)
        return;

    freeList(scene->lights);
    freeList(scene->cameras);

    for (Mesh3D* mesh = scene->meshes; mesh; mesh = mesh->next)
        freeMeshArrays(mesh);
    freeList(scene->meshes);

    for (Instance3D* instance = scene->instances; instance; instance = instance->next) {
        freeTracks(instance->positionTracks);
        freeTracks(instance->rotationTracks);
        freeTracks(instance->scaleTracks);
        freeTracks(instance->rollTracks);
        freeTracks(instance->fovTracks);
        freeTracks(instance->hotspotTracks);
        freeTracks(instance->colorTracks);
        freeTracks(instance->falloffTracks);
        freeTracks(instance->hideTracks);
        freeTracks(instance->morphTracks);
    }
    freeList(scene->instances);

    // A material's texture paths live inside the record.
    freeList(scene->materials);

    freeBlock(scene);
}
