// A test helper: what the check looks at is the folder it lives in.
int testHelper()
{
    return 1;
}
