// Supplies the fixed value 2 that the product's main returns as its exit status.
int productHelper()
{
    return 2;
}
